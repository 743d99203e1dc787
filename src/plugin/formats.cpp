#include "plugin/formats.h"

#include "sunraster/sun_raster_format.h"
#include "tga/tga_format.h"

namespace zda {
namespace {

// The signature decides before the name: a Sun raster is analysed whatever it is called, and a
// file is TGA only by its ".tga" name.
constexpr FormatModule FORMATS[] = {
    {PROBE_SUN_RASTER, ProbeSunRaster, AnalyzeSunRasterFile},
    {PROBE_TGA, ProbeTga, AnalyzeTgaFile},
};

}  // namespace

FormatTable PluginFormats() noexcept {
  return FORMATS;
}

}  // namespace zda
