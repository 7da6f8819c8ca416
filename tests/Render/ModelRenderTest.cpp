// The model input in a rendered frame: an OBJ cube's silhouette with and without a camera, turned
// and moved by the object, its materials' colour, alpha and texture, and its normals lit.
#include <cmath>
#include <string>

#include <QColor>
#include <QImage>

#include "Cache/CacheService.h"
#include "Cache/ModelCache.h"
#include "Effect/Control/ControlEffects.h"
#include "Effect/EffectService.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectEvent.h"
#include "MediaTestSupport.h"
#include "RenderTestSupport.h"
#include "System/FileName.h"
#include "TestSupport.h"

using RenderTest::kBlack;
using RenderTest::near;
using RenderTest::Pixel;

namespace {

// A cube of side 1 around the origin, its faces' normals outward, in the material "m".
std::string cube()
{
  std::string obj = "mtllib cube.mtl\n";
  for (int i = 0; i < 8; ++i)
    obj += "v " + std::to_string((i & 1) - 0.5) + " " + std::to_string(((i >> 1) & 1) - 0.5) + " " +
           std::to_string(((i >> 2) & 1) - 0.5) + "\n";
  obj += "vn -1 0 0\nvn 1 0 0\nvn 0 -1 0\nvn 0 1 0\nvn 0 0 -1\nvn 0 0 1\ng cube\nusemtl m\n";
  obj += "f 1//1 3//1 7//1 5//1\nf 2//2 6//2 8//2 4//2\nf 1//3 5//3 6//3 2//3\n"
         "f 3//4 4//4 8//4 7//4\nf 1//5 2//5 4//5 3//5\nf 5//6 7//6 8//6 6//6\n";
  return obj;
}

// A square of side 1 in the plane z = 0 with one normal, facing the file's viewer.
std::string square(const std::string& normal = "0 0 1")
{
  return "mtllib square.mtl\nv -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
         "vt 0 1\nvt 1 1\nvt 1 0\nvt 0 0\nvn " +
         normal + "\nusemtl m\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";
}

class ModelRender : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    services = std::make_unique<MediaTest::Services>();
    registry->unregisterEffect(L"カメラ制御");
    registry->registerEffect<Effect::CameraControl>();
  }
  void TearDown() override
  {
    services.reset();
    RenderFixture::TearDown();
  }
  // A model object of the file, the material written beside it.
  Effect::ModelLoad& model(int layer, const std::string& name, const std::string& obj, const std::string& mtl)
  {
    TestSupport::writeFile(dir / name, obj);
    TestSupport::writeFile(dir / (name.substr(0, name.find('.')) + ".mtl"), mtl);
    auto object = place(L"モデルファイル", layer);
    objects.push_back(object);
    auto& input = dynamic_cast<Effect::ModelLoad&>(*object->chain.at(0));
    input.file.path = TestSupport::widePath(dir / name);
    return input;
  }
  Effect::VideoOutput& outputOf(const Effect::ModelLoad& input)
  {
    for (const auto& o : objects)
      if (o->chain.at(0).get() == &input)
        return output(*o);
    throw std::logic_error("no such model");
  }

  std::unique_ptr<MediaTest::Services> services;
  std::vector<std::shared_ptr<Edit::Object>> objects;
  TestSupport::TempDir dir;
};

} // namespace

TEST_F(ModelRender, ACubesSilhouetteIsItsNearFaceAsTheViewerSeesIt)
{
  // The default viewer sits 1024 pixels in front of the screen: the cube's near face (100 pixels
  // wide, 50 in front) is seen 100 x 1024 / 974 wide; turned by 45 degrees its side edges reach
  // 50 sqrt 2 at depth 0 and its near edge is 50 sqrt 2 in front.
  const double d = 1024, h = 50, r = 50 * std::sqrt(2.0);
  const struct Case {
    const char* what;
    bool camera;
    double turn;         // "Y軸回転"
    double halfX, halfY; // of the silhouette through the centre
  } cases[] = {
      {"without a camera", false, 0, h * d / (d - h), h * d / (d - h)},
      {"under a camera", true, 0, h * d / (d - h), h * d / (d - h)},
      {"turned under a camera", true, 45, r, h * d / (d - r)},
  };
  const Pixel green{0, 1, 0, 1};
  for (const Case& c : cases) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    objects.clear();
    if (c.camera)
      place(L"カメラ制御", 0);
    Effect::ModelLoad& input = model(1, "cube.obj", cube(), "newmtl m\nKd 0 1 0\n");
    set(outputOf(input).rotationY, c.turn);
    const auto frame = render();
    for (int s : {-1, 1}) {
      const int inX = 960 + int(std::floor(s * (c.halfX - 1.5))), outX = 960 + int(std::floor(s * (c.halfX + 1.5)));
      const int inY = 540 + int(std::floor(s * (c.halfY - 1.5))), outY = 540 + int(std::floor(s * (c.halfY + 1.5)));
      EXPECT_TRUE(near(frame.at(inX, 540), green)) << c.what << " x " << inX;
      EXPECT_TRUE(near(frame.at(outX, 540), kBlack)) << c.what << " x " << outX;
      EXPECT_TRUE(near(frame.at(960, inY), green)) << c.what << " y " << inY;
      EXPECT_TRUE(near(frame.at(960, outY), kBlack)) << c.what << " y " << outY;
    }
  }

  // A filter of the chain moves the model: "座標" after it on the next layer.
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 1920;
  scene->height = 1080;
  objects.clear();
  model(0, "cube.obj", cube(), "newmtl m\nKd 0 1 0\n");
  auto move = registry->createEffect(L"座標");
  set(dynamic_cast<Effect::BasicMove&>(*move).x, 300);
  objects.back()->chain.push_back(move);
  const auto moved = render();
  EXPECT_TRUE(near(moved.at(960, 540), kBlack));
  EXPECT_TRUE(near(moved.at(960 + 300, 540), green));
  // A disabled filter is not run: the model stays where it is.
  move->disabled = true;
  EXPECT_TRUE(near(render().at(960, 540), green));
}

TEST_F(ModelRender, MaterialsGiveColourAlphaAndTexture)
{
  QImage texture(8, 8, QImage::Format_RGBA8888);
  texture.fill(QColor(0, 0, 255));
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x)
      texture.setPixelColor(x, y, QColor(255, 255, 0));
  ASSERT_TRUE(texture.save(QString::fromStdString((dir / "halves.png").string())));
  const struct Case {
    const char* what;
    std::string mtl;
    Pixel left, right; // a quarter of the square in from either side
  } cases[] = {
      {"a colour", "newmtl m\nKd 1 0.5 0\n", {1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}},
      // The material's alpha counts once, whatever carries the colour.
      {"translucent", "newmtl m\nKd 1 0 0\nd 0.5\n", {0.5f, 0, 0, 0.5f}, {0.5f, 0, 0, 0.5f}},
      {"Tr", "newmtl m\nKd 1 0 0\nTr 0.75\n", {0.25f, 0, 0, 0.25f}, {0.25f, 0, 0, 0.25f}},
      {"a texture over the colour", "newmtl m\nKd 1 0 0\nmap_Kd halves.png\n", {0, 0, 1, 1}, {1, 1, 0, 1}},
      {"a translucent texture",
       "newmtl m\nmap_Kd -s 1 1 1 halves.png\nd 0.5\n",
       {0, 0, 0.5f, 0.5f},
       {0.5f, 0.5f, 0, 0.5f}},
      {"a missing texture leaves the colour", "newmtl m\nKd 0 1 0\nmap_Kd gone.png\n", {0, 1, 0, 1}, {0, 1, 0, 1}},
  };
  int n = 0;
  for (const Case& c : cases) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    objects.clear();
    // A file per case: the cache keeps a model by its path.
    const std::string name = "square" + std::to_string(n++);
    model(0, name + ".obj", TestSupport::replaceOnce(square(), "square.mtl", name + ".mtl"), c.mtl);
    const auto frame = render();
    EXPECT_TRUE(near(frame.at(960 - 25, 540), c.left, 0.02f)) << c.what;
    EXPECT_TRUE(near(frame.at(960 + 25, 540), c.right, 0.02f)) << c.what;
    EXPECT_TRUE(near(frame.at(960 + 56, 540), kBlack)) << c.what;
  }
}

TEST_F(ModelRender, ALightShadesTheModelByItsOwnNormals)
{
  // Lit from the viewer (the light's default), a face whose normal points at the viewer is as
  // bright as a lit image; a normal turned 45 degrees away gets less of the light.
  const double a = 0.3 * 0.3, d = 1 / (a * a);
  const float front = float(0.5 + 0.5 * (d * 0.25 * 0.04 + 0.96));
  float turned = 0;
  for (const char* normal : {"0 0 1", "0.7071 0 0.7071"}) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    objects.clear();
    auto camera = place(L"カメラ制御", 0);
    camera->chain.push_back(registry->createEffect(L"並行光源(カメラ制御)"));
    const std::string name = normal[0] == '0' && normal[1] == ' ' ? "front.obj" : "turned.obj";
    Effect::ModelLoad& input =
        model(1, name, TestSupport::replaceOnce(square(normal), "square.mtl", name.substr(0, name.find('.')) + ".mtl"),
              "newmtl m\nKd 1 1 1\n");
    input.adjustAxes.value = true; // the file's front turned to the camera
    const Pixel p = render().at(960, 540);
    if (name == "front.obj")
      EXPECT_TRUE(near(p, {front, front, front, 1}, 0.02f * front));
    else
      turned = p[0];
  }
  EXPECT_LT(turned, front - 0.1f);
  EXPECT_GT(turned, 0.5f) << "the ambient half at least";
}

TEST_F(ModelRender, TheInputNamesItsFileTakesDroppedModelsAndKeysBothAxesApart)
{
  auto effect = registry->createEffect(L"モデルファイル");
  auto& input = dynamic_cast<Effect::ModelLoad&>(*effect);
  EXPECT_EQ(input.getDisplayName(), L"モデルファイル");
  EXPECT_TRUE(input.acceptsDroppedFile(L"/a/b.OBJ"));
  EXPECT_FALSE(input.acceptsDroppedFile(L"/a/b.png"));

  const std::wstring dropped = L"%AppData%/models/cube.obj";
  Effect::EffectEvent event;
  event.code = Effect::kFileDropped;
  event.argument.pointer = const_cast<wchar_t*>(dropped.c_str());
  EXPECT_TRUE(input.itemEvent(event));
  EXPECT_EQ(input.file.path, System::FileName::toExpandedPath(dropped));
  EXPECT_NE(input.file.path[0], L'%');
  EXPECT_EQ(input.getDisplayName(), L"cube.obj");
  event.code = Effect::kItemChanged;
  EXPECT_FALSE(input.itemEvent(event));

  // Both forms of one file are cached side by side; a dropped file becomes a model object.
  TestSupport::writeFile(dir / "cube.obj", cube());
  TestSupport::writeFile(dir / "cube.mtl", "newmtl m\n");
  input.file.path = TestSupport::widePath(dir / "cube.obj");
  EXPECT_EQ(registry->getInputEffectName(input.file.path), L"モデルファイル");
  Cache::ModelCache& models = services->caches().getModelCache();
  const std::uint64_t plain = models.getTotal();
  EXPECT_EQ(plain, 36u * 32u);
  input.adjustAxes.value = true;
  EXPECT_EQ(input.getCacheKey(), L"*" + input.file.path);
  ASSERT_TRUE(models.getModel(input.getCacheKey()));
  EXPECT_EQ(models.getTotal(), 2 * plain);
  // A file that does not load is no model, and stays uncached.
  TestSupport::writeFile(dir / "broken.obj", "f 1 2 3\n");
  EXPECT_EQ(registry->getInputEffectName(TestSupport::widePath(dir / "broken.obj")), L"");
  EXPECT_EQ(models.getTotal(), 2 * plain);
}
