#pragma once
// Render tests whose worker renders the current scene of an edit service of their own, as the
// preview's does; the script tests' with the script service running.
#include <memory>

#include "Edit/EditService.h"
#include "GpuTestSupport.h"
#include "Plugin/Script/ScriptService.h"
#include "RenderTestSupport.h"

namespace RenderTest {

class WorkerFixture : public RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    edit = std::make_unique<Edit::EditService>(nullptr, nullptr);
    worker = std::make_unique<Render::RenderVideoWorker>(GpuTest::service(), edit.get());
    scene = edit->getCurrentScene();
  }
  void TearDown() override
  {
    worker.reset();
    scene.reset();
    edit.reset();
    RenderFixture::TearDown();
  }

  std::unique_ptr<Edit::EditService> edit;
};

class ScriptWorkerFixture : public WorkerFixture {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    WorkerFixture::SetUp();
  }
  void TearDown() override
  {
    WorkerFixture::TearDown();
    Plugin::ScriptService::release();
  }
};

} // namespace RenderTest
