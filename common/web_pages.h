// The addresses of the program's web pages: values of the local machine hive's
// [SOFTWARE\Quenlo\Zorvik] key, with built-in defaults.
//   product_page          the product page (About box)
//   update_page           the update page; "version=2_3_0" is appended as a query parameter
//   more_animations_page  the page of further animations (tray menu, animation picker)
#pragma once

#include <string>

namespace zorvik {

inline constexpr char kVersionTag[] = "2_3_0";

std::u16string ProductPageUrl();
std::u16string UpdatePageUrl();
std::u16string MoreAnimationsPageUrl();

}  // namespace zorvik
