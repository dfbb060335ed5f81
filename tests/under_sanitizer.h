#pragma once

// Whether this build runs under AddressSanitizer: its allocator neither
// returns null on a data limit nor gives back memory as the C library does, so
// tests of those limits and of peak memory only hold without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif
#else
constexpr bool UnderSanitizer = false;
#endif
