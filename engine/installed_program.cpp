#include "engine/installed_program.h"

#include "engine/product.h"
#include "platform/fs.h"
#include "platform/text.h"

std::string installed_program_path(std::string_view trimmed_folder) {
  return platform::path_join(platform::folder_as_created(trimmed_folder),
                             product::kProgramFileName);
}
