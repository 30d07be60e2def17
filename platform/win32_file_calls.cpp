#include "platform/win32_file_calls.h"

namespace platform::win32 {

const FileCalls& file_calls() {
  static const FileCalls system = {NtCreateFile,
                                   NtQueryInformationFile,
                                   NtQueryVolumeInformationFile,
                                   NtSetInformationFile,
                                   GetSecurityInfo,
                                   DeviceIoControl,
                                   CancelIoEx};
  return system;
}

}  // namespace platform::win32
