// Whether the tests were built with the address sanitizer, for the few that
// must allow for it (its shadow memory, its slower program). g++ says so
// with __SANITIZE_ADDRESS__; clang before 15 only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ADDRESS_SANITIZER_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool ADDRESS_SANITIZER_BUILD = true;
#else
inline constexpr bool ADDRESS_SANITIZER_BUILD = false;
#endif
#else
inline constexpr bool ADDRESS_SANITIZER_BUILD = false;
#endif
