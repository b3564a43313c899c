// ArtGen OUTDIR: writes the bitmaps, icon, logo and dialog initialisation
// data of the resource library into OUTDIR, in the formats the resource
// script includes.
#include "Art.h"
#include "ImageFiles.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

bool report(bool ok, const std::string& path)
{
    if (!ok)
        std::fprintf(stderr, "ArtGen: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ArtGen OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = true;
    try {
        for (const art::ButtonBitmap& b : art::buttonBitmaps()) {
            std::string path = dir + "/" + b.name + ".bmp";
            art::Indexed img = b.bits == 4 ? art::toVga16(b.image)
                                           : art::toAdaptive(b.image, 256, art::buttonFixedColours());
            ok &= report(art::writeBmp(path, img, b.bits), path);
        }
        auto numbered = art::lcdBitmaps();
        for (auto& b : art::listBitmaps())
            numbered.push_back(std::move(b));
        for (const art::NumberedBitmap& b : numbered) {
            std::string path = dir + "/bitmap" + std::to_string(b.id) + ".bmp";
            ok &= report(art::writeBmp(path, art::toVga16(b.image), 4), path);
        }
        ok &= report(art::writeIcon16(dir + "/icon128.ico", art::iconImages()), dir + "/icon128.ico");
        ok &= report(art::writeBmp24(dir + "/logo127.bmp", art::logoImage()), dir + "/logo127.bmp");
        for (const art::DialogInit& d : art::dialogInits()) {
            std::string path = dir + "/dlginit" + std::to_string(d.dialogId) + ".bin";
            ok &= report(art::writeFile(path, d.data), path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ArtGen: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
