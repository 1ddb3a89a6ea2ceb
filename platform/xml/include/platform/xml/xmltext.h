// Text across the layer's interface is UTF-16; libxml2 holds UTF-8.
//
// Neither conversion fails. What has no character to stand for becomes
// U+FFFD REPLACEMENT CHARACTER, visibly and the same way each time:
// - toUtf8: each lone surrogate (a high one not followed by a low one, or a
//   low one not preceded by a high one) becomes U+FFFD;
// - toUtf16: each maximal ill-formed subsequence of the bytes becomes one
//   U+FFFD, as the Unicode Standard recommends (chapter 3, "U+FFFD
//   Substitution of Maximal Subparts"): a byte that cannot begin a character,
//   a sequence cut short by a byte that cannot continue it or by the end,
//   an overlong form, an encoded surrogate or a value past U+10FFFF. The
//   bytes that follow are read on their own, so nothing valid is lost.
#pragma once

#include <string>
#include <string_view>

std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view utf8);
