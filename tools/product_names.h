// The names a product folder may hold, as the packer writes them and the
// inspector checks them: ones Windows can hold (stricter than the installer's
// own rule, package_format::name_is_safe), in byte order within a folder.
#pragma once

#include <string>

namespace product_names {

// Why a record's full name ("/"-separated) cannot be installed on Windows, or
// "" if it can: too long, an empty, "." or ".." component, a control
// character or one of \:<>"|?*, not UTF-8, a device name such as CON or
// nul.txt, a trailing space or period; and last the installer's own rule, so
// that the two cannot drift apart unnoticed.
std::string path_problem(const std::string& path);

// The package's order of names within a folder: by their bytes, unsigned.
bool byte_less(const std::string& a, const std::string& b);

}  // namespace product_names
