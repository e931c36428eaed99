// Texts of the program: byte strings (UTF-8) whose storage comes from the
// memory service, so that a failed request ends in the fatal report like
// every other request for the program's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "bench/memory.h"

template <typename T>
struct ServiceAllocator {
  using value_type = T;

  ServiceAllocator() = default;
  template <typename U>
  ServiceAllocator(const ServiceAllocator<U>&) noexcept {}  // NOLINT: allocators convert implicitly

  T* allocate(std::size_t count) {
    constexpr std::size_t kLargest = std::numeric_limits<int32_t>::max() / sizeof(T);
    // A request beyond a signed 32-bit byte count cannot be met; it is
    // reported with the size it was clipped to.
    const int32_t bytes = count <= kLargest ? static_cast<int32_t>(count * sizeof(T))
                                            : std::numeric_limits<int32_t>::max();
    if (count > kLargest) ReportFatal(AllocationFailureMessage(bytes), 0);
    return static_cast<T*>(AllocateMemory(bytes));
  }
  void deallocate(T* block, std::size_t) noexcept { FreeMemory(block); }

  friend bool operator==(const ServiceAllocator&, const ServiceAllocator&) { return true; }
};

using Text = std::basic_string<char, std::char_traits<char>, ServiceAllocator<char>>;

// The value as printf's "%.13g" writes it, with "." as the decimal point
// whatever the locale.
Text NumberToText(double value);

// Joins the texts in order; an absent (null) text counts as empty.
Text ConcatTexts(std::initializer_list<std::string_view> texts);
