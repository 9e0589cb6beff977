#pragma once

namespace e2e {

// Whether this build runs under AddressSanitizer, which GCC and Clang each
// say in a way of their own. Its shadow reserves terabytes of address space,
// so no test of an address-space limit can run beside it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool k_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool k_address_sanitizer = true;
#else
inline constexpr bool k_address_sanitizer = false;
#endif
#else
inline constexpr bool k_address_sanitizer = false;
#endif

}
