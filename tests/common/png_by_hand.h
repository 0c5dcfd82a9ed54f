#pragma once
// PNG files written byte by byte for the image tests: the chunks with their
// CRCs, and the image data in one stored (uncompressed) deflate block.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace png_by_hand {

inline std::uint32_t crc32_of(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void put_be32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 255u);
}

inline void chunk(std::string& png, const char* type, const std::string& data)
{
    put_be32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put_be32(png, crc32_of(body));
}

// A whole file: the header (bit depth, colour type), the chunks that go
// before the data as (type, bytes), and the rows' bytes as they are
// filtered (each row its filter byte first), under 64 KiB.
inline std::string file(int width, int height, int depth, int colour_type,
                        const std::vector<std::pair<std::string, std::string>>& before, const std::string& raw)
{
    // zlib: header, one stored block, Adler-32.
    std::string z = {0x78, 0x01, 0x01};
    const std::uint16_t len = static_cast<std::uint16_t>(raw.size());
    z += static_cast<char>(len & 255);
    z += static_cast<char>(len >> 8);
    z += static_cast<char>(~len & 255);
    z += static_cast<char>((~len >> 8) & 255);
    z += raw;
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header += {static_cast<char>(depth), static_cast<char>(colour_type), 0, 0, 0};
    chunk(png, "IHDR", header);
    for (const auto& [type, bytes] : before)
        chunk(png, type.c_str(), bytes);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace png_by_hand
