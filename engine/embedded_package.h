// The package compiled into the installer's read-only data.
#pragma once

#include <cstdint>
#include <span>

std::span<const std::uint8_t> embedded_package();
