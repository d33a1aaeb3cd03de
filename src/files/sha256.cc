/*
 * Streams a file through SHA-256 in 64 KiB pieces, so memory use does not grow with the file, and
 * returns the digest as hex.
 */
#include "files/sha256.h"

#include <nettle/sha2.h>

#include <memory>

#include "files/disk_interface.h"

namespace vantrel {

std::string Sha256OfFile(DiskInterface& disk, const std::string& path,
                         int* dos_error) {
  std::unique_ptr<InputFile> file = OpenForSharedReading(disk, path, dos_error);
  if (!file) return "";
  sha256_ctx ctx;
  sha256_init(&ctx);
  auto buffer = std::make_unique<char[]>(1 << 16);
  size_t got = 0;
  for (;;) {
    if ((*dos_error = file->Read(buffer.get(), 1 << 16, &got)) != 0) {
      file->Close();
      return "";
    }
    // Zero bytes without an error is the end; *dos_error was just set to 0 by that read.
    if (got == 0) break;
    sha256_update(&ctx, got, reinterpret_cast<const uint8_t*>(buffer.get()));
  }
  file->Close();
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    // High four bits first, so the byte 0xA7 becomes "a7".
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace vantrel
