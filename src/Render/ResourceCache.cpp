/*
 * Keeps images by name within a cost budget: a list in order of last use owns the entries, and a
 * hash map leads from a name to its list node. Lookups move nodes to the front, and insert() ends
 * in trim(), which evicts from the back. The list, the map and used_ must change together, and
 * nothing here locks, so calls from several threads need outside ordering.
 */
#include "Render/ResourceCache.h"

#include "Media/Gpu/ResourceBuffer.h"

namespace Render {

std::size_t ResourceCache::NameHash::operator()(const std::string& name) const noexcept
{
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Unsigned bytes keep values above 127 from sign-extending into the upper bits of the hash.
  for (unsigned char c : name) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return std::size_t(h);
}

ResourceCache::ResourceCache(std::int64_t limit) : limit_(limit) { trim(); }

void ResourceCache::insert(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image, std::int64_t cost)
{
  const auto found = names_.find(name);
  if (found != names_.end()) {
    used_ -= found->second->cost;
    entries_.erase(found->second);
    names_.erase(found);
  }
  entries_.push_front({cost, std::move(image), name});
  names_[name] = entries_.begin();
  used_ += cost;
  // An entry dearer than the whole limit is evicted here as well: with limit 100 and cost 150 the
  // cache ends up empty.
  trim();
}

void ResourceCache::trim()
{
  while (used_ > limit_ && !entries_.empty()) {
    Entry& last = entries_.back();
    used_ -= last.cost;
    // The name is read from the list node, so the map entry has to go before the node does.
    names_.erase(last.name);
    entries_.pop_back();
  }
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::find(const std::string& name)
{
  const auto found = names_.find(name);
  if (found == names_.end())
    return {};
  // splice relinks the node without invalidating its iterator, so names_ needs no update.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->image;
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::acquire(const std::string& name, std::uint32_t width,
                                                              std::uint32_t height)
{
  std::shared_ptr<Media::ResourceBuffer> image;
  const auto found = names_.find(name);
  if (found != names_.end() && found->second->image && found->second->image->width() == width &&
      found->second->image->height() == height)
    image = found->second->image;
  else
    image = std::make_shared<Media::ResourceBuffer>(width, height);
  // On a hit this drops the old entry, but the local pointer keeps its image alive, as it does
  // when the new entry is evicted at once.
  insert(name, image, std::int64_t(width) * height);
  return image;
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::getOrCreateBuffer(const std::string& name, std::uint32_t width,
                                                                        std::uint32_t height)
{
  if (auto found = find(name); found && found->width() == width && found->height() == height)
    return found;
  auto image = std::make_shared<Media::ResourceBuffer>(width, height);
  insert(name, image, std::int64_t(width) * height);
  return image;
}

void ResourceCache::insertImage(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image)
{
  // Read before the image is moved from; a null image is stored at cost 0.
  const std::int64_t cost = image ? std::int64_t(image->width()) * image->height() : 0;
  insert(name, std::move(image), cost);
}

bool ResourceCache::holds(const std::string& name, const Media::ResourceBuffer* image) const
{
  const auto found = names_.find(name);
  return found != names_.end() && found->second->image.get() == image;
}

bool ResourceCache::replace(const std::string& name, const Media::ResourceBuffer* old,
                            std::shared_ptr<Media::ResourceBuffer> image)
{
  if (!holds(name, old))
    return false;
  names_.find(name)->second->image = std::move(image);
  return true;
}

} // namespace Render
