// The OBJ reader: what a file's polygons, groups and materials become, and the errors of files it
// refuses (each names the file's line), without a read outside the file's lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "LogCapture.h"
#include "Media/Model/ModelBuffer.h"
#include "Media/Model/ModelLoaderObj.h"
#include "MediaTestSupport.h"
#include "Platform/CodePage.h"
#include "TestSupport.h"

namespace {

using Media::ModelVertex;

// Each test gets a fresh fixture and so its own folder. The helpers write into that folder, and
// both load and error reuse the name model.obj, so a later call replaces the file of an earlier
// one.
class ModelLoader : public ::testing::Test {
protected:
  // Writes the OBJ text (and the files beside it) and reads it.
  std::shared_ptr<Media::ModelBuffer> load(const std::string& obj, bool mirror = false)
  {
    TestSupport::writeFile(dir / "model.obj", obj);
    return Media::ModelLoaderObj().loadFromFile(TestSupport::widePath(dir / "model.obj"), mirror);
  }
  void write(const std::string& name, const std::string& text) { TestSupport::writeFile(dir / name, text); }
  std::string error(const std::string& obj)
  {
    // The file stays on disk after the failed read, so a test can read the same text again through
    // another entry point.
    TestSupport::writeFile(dir / "model.obj", obj);
    return TestSupport::exceptionText(
        [&] { Media::ModelLoaderObj().loadFromFile(TestSupport::widePath(dir / "model.obj"), false); });
  }

  TestSupport::TempDir dir;
};

// Five lines: the corners of a unit square as positions 1 to 4 and a single normal, with no vt.
// Expected line numbers and out-of-range indices in the tests below depend on these counts: 5 is
// the first position index not defined here.
const char* kPositions = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 -1\n";

::testing::AssertionResult sameVertex(const ModelVertex& a, const ModelVertex& b)
{
  // The field number in a failure message is the place in this order, so field 1 is y and field 5
  // is nx.
  const float av[8] = {a.x, a.y, a.z, a.u, a.v, a.nx, a.ny, a.nz};
  const float bv[8] = {b.x, b.y, b.z, b.u, b.v, b.nx, b.ny, b.nz};
  for (int i = 0; i < 8; ++i)
    if (std::fabs(av[i] - bv[i]) > 1e-6f)
      return ::testing::AssertionFailure() << "field " << i << ": " << av[i] << " instead of " << bv[i];
  return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(ModelLoader, PolygonsBecomeFansWithYFlippedAndMirrorReversesThem)
{
  // A quad of four corners: triangles (1, 2, 3) and (1, 3, 4); CR LF line ends and runs of blanks.
  auto model = load("# quad\r\nv 0 0 0\r\nv 1  0 0\r\nv 1 1 0\r\nv 0 1 0\r\nvt 0 0\r\nvt 1 0\r\nvt 1 1\r\n"
                    "vn 0 1 -1\r\n  f 1/1/1 2/2/1 3/3/1 4//1\r\n");
  ASSERT_EQ(model->parts.size(), 1u);
  const auto& v = model->parts[0].vertices;
  ASSERT_EQ(v.size(), 6u);
  // Position y and normal y are negated, so corner 3 at (1, 1, 0) is expected at (1, -1, 0) and
  // the normal (0, 1, -1) becomes (0, -1, -1), its length kept. Corner 4 names no vt and gets 0,
  // 0.
  const ModelVertex c1{0, 0, 0, 0, 0, 0, -1, -1}, c2{1, 0, 0, 1, 0, 0, -1, -1}, c3{1, -1, 0, 1, 1, 0, -1, -1},
      c4{0, -1, 0, 0, 0, 0, -1, -1};
  const ModelVertex expected[6] = {c1, c2, c3, c1, c3, c4};
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(sameVertex(v[std::size_t(i)], expected[i])) << i;
  EXPECT_EQ(model->parts[0].scaleX, 100.0f);
  // A vertex counts as 32 bytes: eight floats of four bytes.
  EXPECT_EQ(model->getSize(), 6u * 32u);

  // Mirrored: the vertex order reversed, z and nz negated, v flipped.
  write("model.obj", "v 0 0 1\nv 1 0 2\nv 0 1 3\nvt 0.25 0.25\nvn 0 0 1\nf 1/1/1 2//1 3//1\n");
  auto mirrored = Media::ModelLoaderObj().loadFromFile(TestSupport::widePath(dir / "model.obj"), true);
  const auto& m = mirrored->parts.at(0).vertices;
  ASSERT_EQ(m.size(), 3u);
  // The file's third corner comes first: (0, 1, 3) becomes (0, -1, -3), since y is flipped with or
  // without mirroring. It has no vt, so its v of 0 turns into 1 - 0 = 1; the first corner's 0.25
  // turns into 0.75 in m[2].
  EXPECT_TRUE(sameVertex(m[0], {0, -1, -3, 0, 1, 0, 0, -1}));
  EXPECT_TRUE(sameVertex(m[1], {1, 0, -2, 0, 1, 0, 0, -1}));
  EXPECT_TRUE(sameVertex(m[2], {0, 0, -1, 0.25f, 0.75f, 0, 0, -1}));
}

TEST_F(ModelLoader, GroupsAndMaterialsMakeTheParts)
{
  // Red ends with alpha 1 - 0.25 = 0.75. Blue has the same Tr, but the d 1 after it leaves alpha
  // 1. Grey has no Kd and shows the default colour, 0.5 in each channel, which faces before the
  // first usemtl get too.
  write("m.mtl", "newmtl red\nKd 1 0 0\nTr 0.25\n"
                 "newmtl blue\nKd 0 0 1\nTr 0.25\nd 1\n"
                 "newmtl grey\nillum 2\nNs 10\n");
  const std::string face = "f 1//1 2//1 3//1\n";
  struct Case {
    const char* what;
    std::string body;
    // The length of this list is also the expected number of parts.
    std::vector<std::size_t> triangles; // per part
    // Left empty where the case is not about colour; the loop below then compares none.
    std::vector<std::array<float, 4>> colors;
  } cases[] = {
      {"two g without faces give one part", "g a\ng b\n" + face + "g c\n" + face, {1, 1}, {}},
      {"two usemtl without faces change one part", "usemtl red\nusemtl blue\n" + face, {1}, {{0, 0, 1, 1}}},
      {"Tr is one minus alpha", "usemtl red\n" + face, {1}, {{1, 0, 0, 0.75f}}},
      {"a material run starts a part",
       face + "usemtl red\n" + face + face + "usemtl grey\n" + face,
       {1, 2, 1},
       {{0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 0.75f}, {0.5f, 0.5f, 0.5f, 1}}},
      {"a vt of one number and other keywords are ignored", "o thing\ns 1\nl 1 2\nvt 0.5\nvp 1 2 3\n" + face, {1}, {}},
      {"a face of fewer than three corners adds nothing", "f 1//1 2//1\n" + face, {1}, {}},
      {"a face may come before its vertices", "f 5//1 6//1 7//1\nv 0 0 1\nv 1 0 1\nv 0 1 1\n", {1}, {}},
  };
  for (const Case& c : cases) {
    // The four positions come before the body, so a body that adds its own starts at index 5. The
    // last case names 5 to 7 one line before they exist, which works only if indices are resolved
    // after the whole file is read.
    auto model = load(std::string("mtllib m.mtl\n") + kPositions + c.body);
    // Stops the test on a wrong count, because the loop indexes the model's parts by the expected
    // one.
    ASSERT_EQ(model->parts.size(), c.triangles.size()) << c.what;
    for (std::size_t i = 0; i < c.triangles.size(); ++i) {
      EXPECT_EQ(model->parts[i].vertices.size(), c.triangles[i] * 3) << c.what << ", part " << i;
      for (int k = 0; i < c.colors.size() && k < 4; ++k)
        EXPECT_FLOAT_EQ(model->parts[i].color[k], c.colors[i][std::size_t(k)]) << c.what << ", part " << i;
    }
  }
}

TEST_F(ModelLoader, TexturesAreNamedInUtf8OrTheAnsiCodePageAndMustBeReadable)
{
  MediaTest::Services services; // the input service's table of still-image extensions
  QImage image(2, 2, QImage::Format_RGBA8888);
  image.fill(QColor(0, 0, 255));
  ASSERT_TRUE(image.save(QString::fromStdString((dir / "木目.png").string())));
  // The same file name as bytes of code page 932, so the utf8 and ansi materials must both lead to
  // the one image on disk.
  const std::string cp932 = Platform::wideToCp932(L"木目.png");
  // The first map_Kd gives -s three numbers but -o only one, so the reader must see that -t is the
  // next option and not a number or the file name.
  write("材質.mtl", "newmtl utf8\nmap_Kd -s 1 1 1 -o 0.5 -t 0 0 木目.png\n"
                    "newmtl ansi\nmap_Kd " +
                        cp932 +
                        "\n"
                        "newmtl missing\nmap_Kd gone.png\n"
                        "newmtl foreign\nmap_Kd model.obj\n");
  // Has to exist before the load, whose warnings it collects.
  TestSupport::LogCapture log;
  auto model = load("mtllib " + Platform::wideToCp932(L"材質.mtl") + "\n" + kPositions +
                    "usemtl utf8\nf 1//1 2//1 3//1\nusemtl ansi\nf 1//1 2//1 3//1\n"
                    "usemtl missing\nf 1//1 2//1 3//1\nusemtl foreign\nf 1//1 2//1 3//1\n");
  ASSERT_EQ(model->parts.size(), 4u);
  const std::wstring texture = TestSupport::widePath(dir / "木目.png");
  EXPECT_EQ(model->parts[0].texturePath, texture);
  EXPECT_EQ(model->parts[1].texturePath, texture);
  // A texture that can't be used leaves the path empty and logs a warning; the part and its faces
  // are still loaded.
  EXPECT_EQ(model->parts[2].texturePath, L"");
  EXPECT_EQ(model->parts[3].texturePath, L"") << "not an image";
  std::vector<std::string> warned;
  for (const auto& line : log.at("WARN"))
    warned.push_back(line.text);
  // Joining an empty name ends the path with a separator, so file names can be appended directly.
  const std::string folder = (dir / "").string();
  // Exactly two warnings, in material order: the two good textures log nothing, and a file that
  // exists but is no image gets the same text as a missing one.
  EXPECT_EQ(warned, (std::vector<std::string>{"map file not available : " + folder + "gone.png",
                                              "map file not available : " + folder + "model.obj"}));
}

TEST_F(ModelLoader, MalformedFilesAreRefusedWithTheTextAndTheLine)
{
  write("m.mtl", "newmtl red\nKd 1 0 0\n");
  const std::string head = std::string("mtllib m.mtl\n") + kPositions; // 6 lines
  struct Case {
    std::string body;
    std::string text; // the box text up to the place
  } cases[] = {
      {"f 1 2 3\n", "invalid stoi argument\n\n[Note]\nmodel.obj line 7"},
      {"f 1/1 2/1 3/1\n", "invalid stoi argument\n\n[Note]\nmodel.obj line 7"},
      {"f //1 2//1 3//1\n", "invalid stoi argument\n\n[Note]\nmodel.obj line 7"},
      {"f 1//1 2//1 0//1\n", "invalid vertex index\n\n[Note]\n0 (model.obj line 7)"},
      {"f 1//1 2//1 -1//1\n", "invalid vertex index\n\n[Note]\n-1 (model.obj line 7)"},
      {"\nf 1//1 2//1 5//1\n", "invalid vertex index\n\n[Note]\n5 (model.obj line 8)"},
      {"f 1/1/1 2//1 3//1\n", "invalid texture index\n\n[Note]\n1 (model.obj line 7)"},
      {"vt 0 0\nf 1/0/1 2//1 3//1\n", "invalid texture index\n\n[Note]\n0 (model.obj line 8)"},
      {"f 1//1 2//2 3//1\n", "invalid normal index\n\n[Note]\n2 (model.obj line 7)"},
      {"f 1//1 2//1 3//99999999999\n", "stoi argument out of range\n\n[Note]\nmodel.obj line 7"},
      {"v 1 nan 0\n", "invalid stof argument\n\n[Note]\nmodel.obj line 7"},
      {"vn 1 0 inf\n", "invalid stof argument\n\n[Note]\nmodel.obj line 7"},
      {"v x 0 0\n", "invalid stof argument\n\n[Note]\nmodel.obj line 7"},
      {"v 1e999 0 0\n", "stof argument out of range\n\n[Note]\nmodel.obj line 7"},
      {"usemtl green\nf 1//1 2//1 3//1\n", "invalid material\n\n[Note]\ngreen (model.obj line 7)"},
      {"mtllib none.mtl\n", "mtllib file read failed\n\n[Note]\n" + (dir / "none.mtl").string()},
  };
  for (const Case& c : cases) {
    const std::string text = error(head + c.body);
    // The message goes on with a [Place] section, which is cut off here so that only the text and
    // the file's line are compared.
    EXPECT_EQ(text.substr(0, text.find("\n\n[Place]")), c.text) << c.body;
    // Reads the model.obj that error has just written: loadModelFile answers with a null pointer
    // where the loader throws.
    EXPECT_EQ(Media::loadModelFile(TestSupport::widePath(dir / "model.obj"), false), nullptr) << c.body;
  }

  // Material libraries: their own line.
  const struct {
    // The place is the loader method expected in the message's [Place] section.
    std::string mtl, text, place;
  } libraries[] = {
      {"newmtl\n", "invalid newmtl params\n\n[Note]\nbad.mtl line 1", "parseMaterialNew"},
      {"newmtl a\nKd 1 0\n", "invalid Kd params\n\n[Note]\nbad.mtl line 2", "parseMaterialK"},
      {"Kd 1 0 0\n", "invalid material\n\n[Note]\nbad.mtl line 1", "getCurrentMaterial"},
      {"# d first\nd 0.5\n", "invalid material\n\n[Note]\nbad.mtl line 2", "getCurrentMaterial"},
      {"newmtl a\nmap_Kd -bm 0.5 a.png\n", "invalid map option\n\n[Note]\n-bm (bad.mtl line 2)",
       "parseMaterialMapOption"},
      {"newmtl a\nd\n", "invalid stof argument\n\n[Note]\nbad.mtl line 2", "loadFromFile"},
  };
  for (const auto& c : libraries) {
    write("bad.mtl", c.mtl);
    // The OBJ text itself is sound, so the error must come from the library, and its line is
    // counted within bad.mtl, comment lines included.
    const std::string text = error("mtllib bad.mtl\n" + std::string(kPositions) + "f 1//1 2//1 3//1\n");
    EXPECT_EQ(text.substr(0, text.find("\n\n[Place]")), c.text) << c.mtl;
    // Searches the uncut text, since the method name stands after the part compared above.
    EXPECT_NE(text.find("Media::ModelLoaderObj::" + c.place + "()"), std::string::npos) << text;
  }

  // An empty file has no faces and is refused rather than returned as an empty model. The 15 is
  // the length of the expected text, as the 20 below is.
  EXPECT_EQ(error("").substr(0, 15), "no model object");
  // Calls the loader directly because error would write model.obj first, and this case needs a
  // path with no file.
  EXPECT_EQ(TestSupport::exceptionText([&] {
              Media::ModelLoaderObj().loadFromFile(TestSupport::widePath(dir / "missing.obj"), false);
            }).substr(0, 20),
            "obj file read failed");
}

TEST(ModelFile, OnlyObjFilesAreModels)
{
  TestSupport::TempDir dir;
  // Both files hold the same valid triangle, so only the extension can explain why one loads and
  // the other doesn't. The capitals check that case is ignored.
  TestSupport::writeFile(dir / "tri.OBJ", std::string(kPositions) + "f 1//1 2//1 3//1\n");
  TestSupport::writeFile(dir / "tri.txt", std::string(kPositions) + "f 1//1 2//1 3//1\n");
  EXPECT_TRUE(Media::isModelFile(L"a/b.Obj"));
  EXPECT_FALSE(Media::isModelFile(L"a/b.obj2"));
  // A file merely named obj, without a dot, has no extension to match.
  EXPECT_FALSE(Media::isModelFile(L"a/obj"));
  EXPECT_NE(Media::loadModelFile(TestSupport::widePath(dir / "tri.OBJ"), false), nullptr);
  EXPECT_EQ(Media::loadModelFile(TestSupport::widePath(dir / "tri.txt"), false), nullptr);
}
