/*
 * Reads each page address from the registry on every call, so a changed value counts from the next
 * call on; a missing or empty value gives the built-in address.
 */
#include "common/web_pages.h"

#include <optional>
#include <string_view>

#include "common/registry.h"
#include "common/text_convert.h"

namespace zorvik {

namespace {
std::string PageSetting(std::string_view valueName, const char* defaultAddress) {
    std::optional<std::string> address =
        ReadRegistryString(RegistryHive::LocalMachine, kZorvikKey, valueName);
    return address && !address->empty() ? *address : defaultAddress;
}
}  // namespace

std::u16string ProductPageUrl() {
    return Utf8ToWide(PageSetting("product_page", "https://www.quenlo.com/zorvik/"));
}

std::u16string UpdatePageUrl() {
    std::string address = PageSetting("update_page", "https://www.quenlo.com/zorvik/update");
    // Keeps a query the address already has: "page?lang=en" becomes "page?lang=en&version=2_3_0",
    // while "page" becomes "page?version=2_3_0".
    address += address.find('?') == std::string::npos ? '?' : '&';
    return Utf8ToWide(address + "version=" + kVersionTag);
}

std::u16string MoreAnimationsPageUrl() {
    return Utf8ToWide(
        PageSetting("more_animations_page", "https://www.quenlo.com/zorvik/animations"));
}

}  // namespace zorvik
