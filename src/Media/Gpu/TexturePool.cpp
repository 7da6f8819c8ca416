/*
 * Keeps a list of released textures, oldest first, behind one mutex, with a running byte total
 * that must match the entries. Taking, putting and changing the limits all run the same trim; no
 * timer runs, so an expired texture stays until some call removes it. Methods that drop textures
 * collect the names under the lock and delete them after it is released, so that driver calls do
 * not hold up other threads.
 */
#include "Media/Gpu/TexturePool.h"

#include <algorithm>
#include <epoxy/gl.h>

#include "Media/Gpu/GpuContext.h"

namespace Media {

TexturePool& TexturePool::instance()
{
  static TexturePool pool;
  return pool;
}

std::uint32_t TexturePool::take(const Key& key)
{
  std::vector<std::uint32_t> doomed;
  std::uint32_t found = 0;
  {
    std::lock_guard lock(mutex_);
    trim(0, doomed);
    // The most recently released one: its pages are the likeliest still in cache.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->key == key) {
        found = it->texture;
        bytes_ -= it->bytes;
        // base() of a reverse iterator is the element after the one it points to, so the next
        // one's base() is the match itself.
        entries_.erase(std::next(it).base());
        break;
      }
    }
  }
  destroy(doomed);
  return found;
}

bool TexturePool::put(const Key& key, std::uint32_t texture, std::size_t bytes)
{
  std::vector<std::uint32_t> doomed;
  bool kept = false;
  {
    std::lock_guard lock(mutex_);
    // An image larger than the whole limit could never fit, and an age limit of zero turns keeping
    // off.
    if (bytes <= byteLimit_ && maxAge_.count() > 0) {
      trim(bytes, doomed);
      entries_.push_back({key, texture, bytes, std::chrono::steady_clock::now()});
      bytes_ += bytes;
      kept = true;
    } else {
      trim(0, doomed);
    }
  }
  destroy(doomed);
  return kept;
}

// Entries are in order of release, so the scan stops at the first one that is young enough and
// leaves room. With a limit of 256, 200 held and 100 incoming, dropping an oldest entry of 60
// leaves 140 + 100 = 240 and ends it.
void TexturePool::trim(std::size_t incoming, std::vector<std::uint32_t>& doomed)
{
  const auto oldest = std::chrono::steady_clock::now() - maxAge_;
  std::size_t n = 0;
  std::size_t bytes = bytes_;
  while (n < entries_.size() && (entries_[n].released < oldest || bytes + incoming > byteLimit_)) {
    bytes -= entries_[n].bytes;
    doomed.push_back(entries_[n].texture);
    ++n;
  }
  entries_.erase(entries_.begin(), entries_.begin() + std::ptrdiff_t(n));
  bytes_ = bytes;
}

void TexturePool::destroy(const std::vector<std::uint32_t>& textures)
{
  // Names are shared by the whole group: any context may delete them. A thread without one only
  // forgets them (as a released buffer there does).
  if (!textures.empty() && GpuContext::hasCurrent())
    glDeleteTextures(GLsizei(textures.size()), reinterpret_cast<const GLuint*>(textures.data()));
}

void TexturePool::clear()
{
  std::vector<std::uint32_t> doomed;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      doomed.push_back(e.texture);
    entries_.clear();
    bytes_ = 0;
  }
  destroy(doomed);
}

void TexturePool::dropContext(std::uint64_t context)
{
  std::vector<std::uint32_t> doomed;
  {
    std::lock_guard lock(mutex_);
    // The stable form keeps the rest oldest first, which trim() relies on.
    auto kept = std::stable_partition(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.key.context != context; });
    for (auto it = kept; it != entries_.end(); ++it) {
      doomed.push_back(it->texture);
      bytes_ -= it->bytes;
    }
    entries_.erase(kept, entries_.end());
  }
  destroy(doomed);
}

void TexturePool::setLimits(std::size_t bytes, std::chrono::milliseconds maxAge)
{
  std::vector<std::uint32_t> doomed;
  {
    std::lock_guard lock(mutex_);
    byteLimit_ = bytes;
    maxAge_ = maxAge;
    trim(0, doomed);
  }
  destroy(doomed);
}

std::size_t TexturePool::bytes() const
{
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t TexturePool::count() const
{
  std::lock_guard lock(mutex_);
  return entries_.size();
}

} // namespace Media
