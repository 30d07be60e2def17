// The floor for an installation's speed: inflating the package file with
// zlib, streaming, and throwing the bytes away.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvel_inflate_null <package>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> package((std::istreambuf_iterator<char>(in)), {});
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  std::vector<unsigned char> out(64 * 1024);
  z.next_in = package.data();
  z.avail_in = static_cast<uInt>(package.size());
  unsigned long long total = 0;
  int ret;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    ret = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  } while (ret == Z_OK);
  inflateEnd(&z);
  if (ret != Z_STREAM_END) {
    std::fprintf(stderr, "inflate failed: %d\n", ret);
    return 1;
  }
  std::printf("%llu\n", total);
  return 0;
}
