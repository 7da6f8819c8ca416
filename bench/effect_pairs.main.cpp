// bench_effect_pairs [--size WxH] [--top N] [--only NAME,NAME,...] [--picture] [--together]
// [--no-seen-bounds]: one object of every registered video effect at its defaults (an input with
// the output its objects get, a filter object, a control), each alone on layer 0 of a scene of the
// size (default 64x36), then every ordered pair of them on layers 0 and 1. Each scene renders
// frame 0 (shaders and caches warm) and frame 1, which is timed. Prints the slowest pairs (default
// 25) with their wall and CPU seconds beside the CPU seconds of each object alone; --only takes the
// pairs of the named effects alone. --picture puts a picture of the frame's size under every scene
// (on layer 0, the effects on the layers above it), as a user's scene has: filter objects and
// partial filters then work on it. --together times one scene of all of them instead, one object a
// layer in registration order. --no-seen-bounds: a chain's last filter works out all of its result
// (as bench_render's).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Edit/Object.h"
#include "Effect/EffectBase.h"
#include "Effect/Input/MediaInputs.h"
#include "Render/ObjectContext.h"
#include "RenderBench.h"

namespace {

struct Timing {
  double wall = 0, cpu = 0;
  bool rendered = false;
};

struct Pair {
  int a, b;
  Timing t;
};

// The scene holds the named objects on layers 0, 1, ... (1, 2, ... over the picture when one is
// given) over frames 0..9, and its frame 1 is timed.
Timing timeObjects(Edit::Scene& scene, RenderBench::FrameRequests& requests, const std::vector<std::wstring>& names,
                   const std::wstring& picture)
{
  scene.clearLayers();
  const int first = picture.empty() ? 0 : 1;
  if (!picture.empty())
    if (const auto object = scene.createLayerObject(L"画像ファイル", 0, 0, 9))
      dynamic_cast<Effect::ImageLoad&>(*object->chain.at(0)).file.path = picture;
  for (std::size_t i = 0; i < names.size(); ++i)
    scene.createLayerObject(names[i], first + int(i), 0, 9);
  scene.updateLayers();
  Timing t;
  if (!requests.render(0, false, std::chrono::seconds(600)))
    return t;
  const double cpu = RenderBench::cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  t.rendered = requests.render(1, false, std::chrono::seconds(600));
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cpu = RenderBench::cpuSeconds() - cpu;
  return t;
}

std::vector<std::wstring> splitNames(const std::string& list)
{
  std::vector<std::wstring> out;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');)
    if (!name.empty())
      out.push_back(System::utf8ToWide(name));
  return out;
}

} // namespace

int main(int argc, char** argv)
{
  int width = 64, height = 36, top = 25;
  std::string only;
  bool picture = false, together = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 &&
        height > 0)
      ++i;
    else if (a == "--top" && i + 1 < argc)
      top = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc)
      only = argv[++i];
    else if (a == "--picture")
      picture = true;
    else if (a == "--together")
      together = true;
    else if (a == "--no-seen-bounds")
      Render::ObjectContext::setSeenBounds(false);
    else {
      std::fprintf(
          stderr,
          "usage: %s [--size WxH] [--top N] [--only NAME,NAME,...] [--picture] [--together] [--no-seen-bounds]\n",
          argv[0]);
      return 2;
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  Media::GpuDisplay::startOpening();
  QApplication app(argc, argv);
  Media::FontManager::startListing();
  struct ListingWait {
    ~ListingWait() { Media::FontManager::waitListing(); }
  } listingWait;
  Bench::Services services;

  // An empty scene of the size to fill.
  char folder[] = "/tmp/bench-effect-pairs-XXXXXX";
  if (!mkdtemp(folder))
    return 1;
  struct RemoveFolder {
    std::filesystem::path path;
    ~RemoveFolder() { std::filesystem::remove_all(path); }
  } removeFolder{folder};
  const std::filesystem::path project = std::filesystem::path(folder) / "pairs.tvp2";
  {
    std::ofstream file(project);
    file << "[project]\nversion=2002300\nfile=\ndisplay.scene=0\n[scene.0]\nscene=0\nname=Root\nvideo.width=" << width
         << "\nvideo.height=" << height
         << "\nvideo.rate=30\nvideo.scale=1\nvideo.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n";
  }
  Edit::EditService& edit = *Edit::EditService::Get();
  if (!edit.loadProject(System::utf8ToWide(project.string()), false, false, false)) {
    std::fprintf(stderr, "cannot load %s\n", project.string().c_str());
    return 1;
  }
  Edit::Scene& scene = *edit.getCurrentScene();
  // The picture: soft colour ramps over the frame, opaque.
  std::wstring picturePath;
  if (picture) {
    QImage ramps(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ramps.setPixel(x, y, qRgba(255 * x / width, 255 * y / height, 128, 255));
    const std::filesystem::path file = std::filesystem::path(folder) / "picture.png";
    if (!ramps.save(QString::fromStdString(file.string()), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
      return 1;
    }
    picturePath = System::utf8ToWide(file.string());
  }

  // Every effect that can make a video object of its own, in registration order.
  std::vector<std::wstring> names;
  if (!only.empty()) {
    names = splitNames(only);
  } else {
    std::vector<std::pair<int, std::wstring>> ordered;
    for (const auto& [name, define] : Effect::EffectService::Get()->getEffects()) {
      const Effect::EffectBase& e = *define->getPrototype();
      if (e.type != Effect::EffectType::Output && e.media != Effect::MediaType::Audio)
        ordered.emplace_back(define->order, name);
    }
    std::sort(ordered.begin(), ordered.end());
    for (auto& entry : ordered)
      names.push_back(std::move(entry.second));
  }

  RenderBench::FrameRequests requests;
  std::vector<std::wstring> kept;
  std::vector<Timing> keptAlone;
  for (std::size_t i = 0; i < names.size(); ++i) {
    try {
      const Timing t = timeObjects(scene, requests, {names[i]}, picturePath);
      if (!t.rendered) {
        std::fprintf(stderr, "%s alone: not rendered\n", System::wideToUtf8(names[i]).c_str());
        return 1;
      }
      kept.push_back(names[i]);
      keptAlone.push_back(t);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: no object (%s)\n", System::wideToUtf8(names[i]).c_str(), e.what());
    }
  }
  std::printf("%zu effects, %zu pairs, %dx%d%s\n", kept.size(), kept.size() * kept.size(), width, height,
              picture ? ", over a picture of the frame" : "");
  std::fflush(stdout);

  if (together) {
    const Timing t = timeObjects(scene, requests, kept, picturePath);
    if (!t.rendered) {
      std::fprintf(stderr, "all of them together: not rendered\n");
      return 1;
    }
    std::printf("all of them together: %.4f cpu %.4f wall\n", t.cpu, t.wall);
    return 0;
  }

  std::vector<Pair> pairs;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t a = 0; a < kept.size(); ++a)
    for (std::size_t b = 0; b < kept.size(); ++b) {
      const Timing t = timeObjects(scene, requests, {kept[a], kept[b]}, picturePath);
      if (!t.rendered) {
        std::fprintf(stderr, "%s + %s: not rendered\n", System::wideToUtf8(kept[a]).c_str(),
                     System::wideToUtf8(kept[b]).c_str());
        return 1;
      }
      pairs.push_back({int(a), int(b), t});
    }
  scene.clearLayers();
  std::sort(pairs.begin(), pairs.end(), [](const Pair& l, const Pair& r) { return l.t.cpu > r.t.cpu; });
  std::printf("all pairs in %.1f s; the slowest (CPU seconds of frame 1; wall seconds; each alone):\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  for (std::size_t i = 0; i < pairs.size() && i < std::size_t(top); ++i) {
    const Pair& p = pairs[i];
    std::printf("%8.4f cpu %8.4f wall  %s (%.4f) + %s (%.4f)\n", p.t.cpu, p.t.wall,
                System::wideToUtf8(kept[p.a]).c_str(), keptAlone[p.a].cpu, System::wideToUtf8(kept[p.b]).c_str(),
                keptAlone[p.b].cpu);
  }
  return 0;
}
