"""Makes the packs of the installer tests: good ones signed with a test key, and bad ones, each
broken in one way. Usage: make_packs.py MODULES_FOLDER OUT_FOLDER

OUT_FOLDER receives trusted_keys (the test key, for $XDG_CONFIG_HOME/zorvik/trusted_keys) and
one <case>.zorvik per case below.
"""
import io
import os
import random
import stat
import sys
import zipfile

sys.path.insert(0, sys.argv[1])
import animation_pack as ap  # noqa: E402

OUT = sys.argv[2]
os.makedirs(OUT, exist_ok=True)
TEST_SEED = bytes(range(32))
OTHER_SEED = bytes(range(100, 132))
PNG = b"\x89PNG\r\n\x1a\n" + b"picture"


def animation(version_text, big=False):
    files = [
        ("script.cfg", ("script: name = wave.py;\ncategory: name = Emoticons;\n"
                        "button_idle: name = button_idle.png;\n"
                        "button_highlighted: name = button_highlighted.png;\n"
                        "button_pressed: name = button_pressed.png;\n").encode()),
        ("wave.py", ("# %s\nclass Animation:\n    def draw(self):\n        return True\n"
                     % version_text).encode()),
        ("button_idle.png", PNG), ("button_highlighted.png", PNG), ("button_pressed.png", PNG),
        ("pictures/hand.png", PNG + version_text.encode()),
    ]
    if big:
        # Many files of random bytes: unpacking (and syncing) them takes a while.
        rng = random.Random(14)
        for i in range(200):
            files.append(("frames/frame%03d.bin" % i, rng.randbytes(256 * 1024)))
    return files


def write(case, files=None, seed=TEST_SEED, folder="wave", **options):
    path = os.path.join(OUT, case + ".zorvik")
    ap.write_pack(path, folder, files or animation("first"), seed, "Emoticons", **options)
    return path


def rewrite(case, source, change):
    """Copies a pack entry by entry; change(name, data) returns [(ZipInfo or name, data)]."""
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(
            os.path.join(OUT, case + ".zorvik"), "w", zipfile.ZIP_DEFLATED) as new:
        for info in old.infolist():
            for item, data in change(info.filename, old.read(info)):
                new.writestr(item, data)


def symlink_info(name):
    info = zipfile.ZipInfo(name)
    info.external_attr = (stat.S_IFLNK | 0o777) << 16
    return info


good = write("good")
write("good_second", animation("second"))
write("big", animation("big", big=True))
write("unknown_signer", seed=OTHER_SEED)
write("other_major_version", program_version="3_0_0")
write("newer_version", program_version="2_4_0")
write("missing_module", modules=["world", "no_such_module"])
with open(os.path.join(OUT, "trusted_keys"), "w") as f:
    f.write("# test key\n%s test packs\n"
            % ap.format_public_key(ap._ed25519().public_from_seed(TEST_SEED)))

rewrite("tampered_content", good,
        lambda n, d: [(n, d.replace(b"first", b"evil!") if n == "wave/wave.py" else d)])
rewrite("tampered_manifest", good,
        lambda n, d: [(n, d.replace(b"Emoticons", b"Emoticonz") if n == "manifest.json" else d)])
rewrite("unsigned", good, lambda n, d: [] if n == "manifest.sig" else [(n, d)])
rewrite("extra_file", good,
        lambda n, d: [(n, d)] + ([("wave/extra.py", b"print('hi')")] if n == "wave/wave.py"
                                 else []))
rewrite("missing_file", good, lambda n, d: [] if n == "wave/pictures/hand.png" else [(n, d)])
rewrite("path_traversal", good,
        lambda n, d: [(n, d)] + ([("wave/../../escaped.txt", b"out")] if n == "wave/wave.py"
                                 else []))
rewrite("absolute_path", good,
        lambda n, d: [(n, d)] + ([("/tmp/zorvik-absolute-escape.txt", b"out")]
                                 if n == "wave/wave.py" else []))
rewrite("symlink_entry", good,
        lambda n, d: [(symlink_info(n), b"/etc/passwd") if n == "wave/wave.py" else (n, d)])
# A listed file that unpacks to far more than the manifest says (100 MB of zeros, about 100 KB
# packed).
rewrite("zip_bomb", good,
        lambda n, d: [(n, bytes(100 * 1024 * 1024) if n == "wave/wave.py" else d)])
with open(good, "rb") as f:
    data = f.read()
with open(os.path.join(OUT, "truncated.zorvik"), "wb") as f:
    f.write(data[:len(data) // 2])
with open(os.path.join(OUT, "not_a_zip.zorvik"), "w") as f:
    f.write("This is a text file, not an animation pack.\n")
