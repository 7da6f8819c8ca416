// Undo and redo judged by the saved document: undoing a step gives back the very text of the
// file before it, redoing gives the text after it.
#include <gtest/gtest.h>

#include "Edit/EditService.h"
#include "Edit/Group.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "EditTestSupport.h"
#include "Effect/EffectDefine.h"
#include "Effect/Item/EffectItemNumber.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

using namespace Edit;

TEST(UndoDocument, UndoThenRedoReturnsTheSameDocument)
{
  EditTest::Registry registry;
  TestSupport::TempDir dir;
  Undo::UndoService undo;
  EditService service(&undo, nullptr);
  Project& project = service.getProject();
  project.clear();
  ASSERT_TRUE(project.loadProjectFile(System::utf8ToWide(TestSupport::fixture("project/objects.tvp2").string())));
  {
    UpdateSection section(service);
    service.setCurrentScene(project.findScene(0));
  }
  auto scene = service.getCurrentScene();
  const std::wstring path = System::utf8ToWide((dir / "doc.tvp2").string());
  auto text = [&] {
    project.saveProjectFile(path);
    return TestSupport::readFile(dir / "doc.tvp2");
  };
  const std::string before = text();

  auto a = scene->getLayerEntry(0).objects.at(0);
  auto b = scene->getLayerEntry(0).objects.at(1);
  auto sound = scene->getLayerEntry(1).objects.at(0);
  {
    UpdateSection section(service);
    section.beginUndoStep();
    section.updateLayers = true;
    // Move one object to another layer and later in time.
    undo.pushObjectUpdate(b);
    b->startFrame += 100;
    b->endFrame += 100;
    scene->markObjectChanged(*b);
    scene->setObjectLayer(b, 4);
    // A new section with its values, a changed value, a removed filter and switched flags.
    undo.pushObjectSection(a);
    auto values = a->captureSectionValues(scene.get(), a, 70, false);
    a->insertSection(70, &values);
    undo.pushEffectUpdate(a->chain[1]);
    static_cast<Effect::EffectItemNumber*>(a->chain[1]->findItem(L"X"))->setValue(-33.5, 0);
    undo.pushObjectEffect(a);
    a->removeEffect(a->chain[2].get());
    undo.pushObjectFlag(a);
    a->camera = true;
    a->clipping = false;
    // The sound leaves its group and then the scene.
    undo.pushObjectGroup(sound);
    sound->leaveGroup();
    undo.pushObjectDelete(sound);
    scene->findLayerEntry(1)->objectsMovedOut = true;
    sound->layerIndex = -1;
    // A new object (made, then placed after its record) and a layer setting.
    auto added = scene->createLayerObject(L"図形", 6, 300, 320);
    scene->findLayerEntry(6)->objects.pop_back();
    added->layerIndex = -1;
    undo.pushObjectCreate(added);
    scene->setObjectLayer(added, 6);
    undo.pushLayerUpdate(scene->ensureLayer(1).settings());
    scene->ensureLayer(1).settings()->name = L"効果音";
    scene->ensureLayer(1).settings()->volume = 80.0f;
  }
  const std::string after = text();
  ASSERT_NE(after, before);

  undo.undo();
  EXPECT_EQ(text(), before);
  undo.redo();
  EXPECT_EQ(text(), after);
  undo.undo();
  EXPECT_EQ(text(), before);
}
