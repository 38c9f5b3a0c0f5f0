#include "window_identity.h"

#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>

#include "png_core.h"
#include "shipped_layout.h"

namespace {

std::string g_caption = "Nimbrel";

unsigned char *allocate_icon_pixels(void *, std::size_t bytes) {
  return static_cast<unsigned char *>(std::malloc(bytes ? bytes : 1));
}

// An RGBA surface of the decoded image, rows turned top-down as SDL keeps them.
SDL_Surface *icon_surface(const nb_png::DecodedImage &image) {
  SDL_Surface *surface = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(image.width),
                                              static_cast<int>(image.height), 32, 0x000000FFu, 0x0000FF00u,
                                              0x00FF0000u, 0xFF000000u);
  if (!surface) return nullptr;
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  SDL_LockSurface(surface);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(static_cast<unsigned char *>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                image.pixels + static_cast<std::size_t>(image.height - 1 - y) * row, row);
  }
  SDL_UnlockSurface(surface);
  return surface;
}

}  // namespace

void nb_apply_window_identity(const std::string &exe_dir) {
  const nb_shipped::DownloadInfo info = nb_shipped::download_info(exe_dir);
  if (!info.name.empty()) g_caption = info.name;
  if (info.icon.empty()) return;
  nb_png::DecodedImage image;
  if (nb_png::load_png(info.icon.c_str(), {true, true, false}, allocate_icon_pixels, nullptr, &image) !=
      nb_png::LoadError::none)
    return;
  // Icons are small; anything larger than a big one is not taken.
  if (image.width > 0 && image.height > 0 && image.width <= 1024 && image.height <= 1024) {
    // SDL keeps the surface it is given as the window's icon: it stays for the whole run.
    if (SDL_Surface *surface = icon_surface(image)) SDL_WM_SetIcon(surface, nullptr);
  }
  std::free(image.pixels);
}

const char *nb_default_caption() { return g_caption.c_str(); }
