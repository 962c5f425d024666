// Compiled into the programs that open Qt WebEngine pages (zorvik-render, the Flash tests, the
// whole-program animation test); empty unless built with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
// Chromium inside libQt6WebEngineCore (Debian 12) frees some of its objects through a base of
// another size, which AddressSanitizer reports as a new-delete type mismatch when a page goes.
// That check alone is off; everything else stays as ASAN_OPTIONS says.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// What Chromium inside libQt6WebEngineCore keeps for itself until the process ends (its stacks
// lie wholly inside the library). Only these programs carry the suppression; the others keep the
// project's list (tests/sanitizers/lsan.supp) alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n";
}
#endif
