/*
 * Owns one GL program with its reflection, made at once by createFrom or left to first use by
 * deferFrom. In the deferred case two atomic flags, each with its own mutex, let several threads
 * ask first while one does the work: reflection comes before the program, whose flattened blocks
 * are looked up from it. setConstants then uses both to decide how a constant block reaches the
 * shader.
 */
#include "Media/Gpu/ShaderBase.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/GpuError.h"
#include "System/Log.h"

namespace Media {

ShaderBase::~ShaderBase() { releaseProgram(); }

// Both flags end up true, meaning nothing is pending, so program() returns 0 instead of reading an
// empty deferred_. No lock is taken: no other thread may be using the shader.
void ShaderBase::releaseProgram()
{
  if (program_ && GpuContext::hasCurrent())
    glDeleteProgram(program_);
  program_ = 0;
  flattened_.clear();
  deferred_.reset();
  made_.store(true, std::memory_order_release);
  reflected_.store(true, std::memory_order_release);
}

// Needs reflection_ filled in. A failure throws before program_ is assigned, so a deferred shader
// stays pending and the next use tries again.
void ShaderBase::makeProgram(std::uint32_t glStage, const std::string& glsl, const char* call, const char* place) const
{
  std::string log;
  const std::uint32_t p = ShaderCompile::createProgram(glStage, glsl, &log);
  if (!p) {
    System::Log::error(place, "%s", log.c_str());
    throwGpuError(call, place, glErrorHresult(GL_INVALID_OPERATION));
  }
  program_ = p;
  flattened_.clear();
  for (const auto& block : reflection_.constantBuffers) {
    const GLint location = glGetUniformLocation(program_, ShaderCompile::flattenedBlockName(block.binding).c_str());
    // A negative location means the program has no such array; setConstants then falls back to a
    // uniform buffer.
    if (location >= 0)
      flattened_.emplace_back(block.binding, location);
  }
}

void ShaderBase::deferFrom(std::uint32_t glStage, const std::uint32_t* spirv, std::size_t words, const char* glsl,
                           const char* call, const char* place)
{
  GpuContext::current();
  releaseProgram();
  reflection_ = ShaderReflection{};
  // Only the pointers are kept, so the code and strings must outlive the first use. The flags are
  // cleared after this store, since a cleared flag sends readers to deferred_.
  deferred_ = Deferred{glStage, spirv, words, glsl, call, place};
  reflected_.store(false, std::memory_order_release);
  made_.store(false, std::memory_order_release);
}

void ShaderBase::reflect() const
{
  std::lock_guard lock(reflecting_);
  if (reflected_.load(std::memory_order_relaxed))
    return;
  // deferred_ stays until the program is made, which reflects first.
  const Deferred& d = *deferred_;
  reflection_ = ShaderCompile::getShaderReflection(d.spirv, d.words, nullptr);
  // Runs with reflecting_ held and the flag still false, so an override that calls reflection()
  // would lock the same mutex again; it must read reflection_ directly.
  reflected();
  reflected_.store(true, std::memory_order_release);
}

std::uint32_t ShaderBase::ensureProgram() const
{
  if (made_.load(std::memory_order_acquire))
    return program_;
  reflection(); // the program's flattened blocks are looked up from it
  std::lock_guard lock(making_);
  // Checked again under the lock, as another thread may have finished the program while this one
  // waited.
  if (!made_.load(std::memory_order_relaxed)) {
    GpuContext::current();
    const Deferred& d = *deferred_;
    makeProgram(d.glStage, d.glsl ? std::string(d.glsl) : ShaderCompile::translateToGlsl(d.spirv, d.words), d.call,
                d.place);
    // Complete before another thread's context binds it.
    glFinish();
    deferred_.reset();
    made_.store(true, std::memory_order_release);
  }
  return program_;
}

void ShaderBase::createFrom(std::uint32_t glStage, const std::uint32_t* spirv, std::size_t words, const char* glsl,
                            const std::string* source, const char* call, const char* place)
{
  GpuContext::current();
  releaseProgram();
  ShaderReflection r = ShaderCompile::getShaderReflection(spirv, words, source);
  std::string text;
  if (glsl) {
    text = glsl;
  } else {
    text = ShaderCompile::translateToGlsl(spirv, words); // SPIR-V alone: the GLSL is made here
  }
  // Swapped in only after reflection and translation have succeeded, because makeProgram reads
  // reflection_; a failed compile puts the earlier one back.
  const ShaderReflection previous = std::move(reflection_);
  reflection_ = std::move(r);
  try {
    makeProgram(glStage, text, call, place);
  } catch (...) {
    reflection_ = previous;
    throw;
  }
}

void ShaderBase::setConstants(std::uint32_t reg, const float* values, std::size_t floats,
                              ConstantBufferCommon& holder) const
{
  std::size_t blockSize = 0;
  for (const auto& block : reflection().constantBuffers)
    if (block.binding == reg)
      blockSize = block.size;
  ensureProgram();
  // Rounds both lengths up to whole float4s and takes the larger: 5 floats for a 48-byte block
  // give max(8, 12) = 12, so 7 zeros follow the values.
  std::vector<float> padded(std::max((floats + 3) / 4 * 4, (blockSize + 15) / 16 * 4), 0.0f);
  std::copy(values, values + floats, padded.begin());
  for (const auto& [binding, location] : flattened_)
    if (binding == reg) {
      // Sets the program's own state without binding it. The count comes from the block, so values
      // beyond its size are not sent.
      glProgramUniform4fv(program_, location, GLsizei((blockSize + 15) / 16), padded.data());
      return;
    }
  ConstantBufferCommon::create(holder, padded.data(), padded.size() * sizeof(float));
  holder.bind(reg);
}

} // namespace Media
