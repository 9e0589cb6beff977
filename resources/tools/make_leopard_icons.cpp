// make_leopard_icons: builds the icon PNGs and leopard.ico from one 256x256
// RGBA rendering of the cub's face.
//
//   make_leopard_icons face-256.png out-dir ico-path
//
// Writes out-dir/leopard-{256,128,64,48,32,16}.png (8-bit RGBA) and an ICO
// holding the same six images: the 256 one as embedded PNG, the others as
// 32-bit DIBs with an AND mask, the layout every icon loader understands.
// Smaller sizes are area-averaged from the 256 rendering rather than rendered
// directly: the fur noise would otherwise alias into grainy noise at 16 and 32 px.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void die(const std::string& msg) {
    (void)std::fprintf(stderr, "make_leopard_icons: %s\n", msg.c_str());  // on the way out: nothing to do if it fails
    std::exit(1);
}

struct Rgba {
    int size = 0;  // square
    Bytes px;      // size*size*4, straight (non-premultiplied) alpha
};

Rgba read_png(const char* path) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path)) die(std::string("cannot read ") + path);
    img.format = PNG_FORMAT_RGBA;
    if (img.width != img.height) die("face rendering must be square");
    Rgba r;
    r.size = static_cast<int>(img.width);
    r.px.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, r.px.data(), 0, nullptr))
        die(std::string("cannot decode ") + path);
    return r;
}

Bytes encode_png(const Rgba& r) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(r.size);
    img.height = static_cast<png_uint_32>(r.size);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t len = 0;
    if (!png_image_write_to_memory(&img, nullptr, &len, 0, r.px.data(), 0, nullptr))
        die("cannot size PNG");
    Bytes out(len);
    if (!png_image_write_to_memory(&img, out.data(), &len, 0, r.px.data(), 0, nullptr))
        die("cannot encode PNG");
    out.resize(len);
    return out;
}

// Area average (each source pixel weighted by how much of it a target pixel
// covers) in premultiplied space, so transparent pixels do not bleed dark
// fringes into the edge.
Rgba shrink(const Rgba& src, int size) {
    Rgba dst;
    dst.size = size;
    dst.px.resize(static_cast<size_t>(size) * size * 4);
    const double f = static_cast<double>(src.size) / size;
    for (int y = 0; y < size; ++y) {
        const double y0 = y * f, y1 = y0 + f;
        for (int x = 0; x < size; ++x) {
            const double x0 = x * f, x1 = x0 + f;
            double acc[4] = {0, 0, 0, 0}, area = 0;
            for (int yy = static_cast<int>(y0); yy < src.size && yy < y1; ++yy) {
                const double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
                for (int xx = static_cast<int>(x0); xx < src.size && xx < x1; ++xx) {
                    const double w = wy * (std::min<double>(xx + 1, x1) - std::max<double>(xx, x0));
                    const uint8_t* p = &src.px[(static_cast<size_t>(yy) * src.size + xx) * 4];
                    for (int c = 0; c < 3; ++c) acc[c] += w * p[c] * p[3] / 255.0;
                    acc[3] += w * p[3];
                    area += w;
                }
            }
            uint8_t* q = &dst.px[(static_cast<size_t>(y) * size + x) * 4];
            const double alpha = acc[3] / area;
            for (int c = 0; c < 3; ++c)
                q[c] = alpha > 0 ? static_cast<uint8_t>(std::min(255.0, acc[c] / area * 255.0 / alpha + 0.5)) : 0;
            q[3] = static_cast<uint8_t>(alpha + 0.5);  // NOLINT(bugprone-incorrect-roundings): never negative; the committed icons were made so
        }
    }
    return dst;
}

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// 32-bit DIB as stored in an ICO: header height is doubled (XOR + AND masks),
// rows bottom-up, BGRA, then a 1-bit AND mask with rows padded to 4 bytes.
Bytes encode_dib(const Rgba& r) {
    const int n = r.size;
    const auto mask_row = (static_cast<size_t>(n) + 31) / 32 * 4;
    Bytes b;
    put32(b, 40);
    put32(b, static_cast<uint32_t>(n));
    put32(b, static_cast<uint32_t>(2 * n));
    put16(b, 1);   // planes
    put16(b, 32);  // bits per pixel
    put32(b, 0);   // BI_RGB
    put32(b, static_cast<uint32_t>(static_cast<size_t>(n) * n * 4 + mask_row * n));
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const uint8_t* p = &r.px[(static_cast<size_t>(y) * n + x) * 4];
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
            b.push_back(p[3]);
        }
    for (int y = n - 1; y >= 0; --y) {
        Bytes row(mask_row, 0);
        for (int x = 0; x < n; ++x)
            if (r.px[(static_cast<size_t>(y) * n + x) * 4 + 3] == 0)  // fully clear: screen shows through
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

bool write_file(const std::string& path, const Bytes& b) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), fp) == b.size();
    return std::fclose(fp) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        (void)std::fputs("usage: make_leopard_icons face-256.png out-dir ico-path\n", stderr);
        return 2;
    }
    const Rgba face = read_png(argv[1]);
    if (face.size != 256) die("face rendering must be 256x256");
    const int sizes[] = {256, 128, 64, 48, 32, 16};
    std::vector<Bytes> entries;
    for (int s : sizes) {
        const Rgba img = s == 256 ? face : shrink(face, s);
        const Bytes png = encode_png(img);
        const std::string path = std::string(argv[2]) + "/leopard-" + std::to_string(s) + ".png";
        if (!write_file(path, png)) die("cannot write " + path);
        entries.push_back(s == 256 ? png : encode_dib(img));
    }
    Bytes ico;
    put16(ico, 0);  // reserved
    put16(ico, 1);  // type: icon
    put16(ico, static_cast<unsigned>(entries.size()));
    auto offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const int s = sizes[i];
        ico.push_back(static_cast<uint8_t>(s == 256 ? 0 : s));  // 0 means 256
        ico.push_back(static_cast<uint8_t>(s == 256 ? 0 : s));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(ico, 1);   // planes
        put16(ico, 32);  // bits per pixel
        put32(ico, static_cast<uint32_t>(entries[i].size()));
        put32(ico, offset);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    for (const Bytes& e : entries) ico.insert(ico.end(), e.begin(), e.end());
    if (!write_file(argv[3], ico)) die(std::string("cannot write ") + argv[3]);
    std::printf("wrote 6 icon PNGs to %s and %s (%zu bytes)\n", argv[2], argv[3], ico.size());
    return 0;
}
