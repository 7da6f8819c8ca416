#pragma once
// Mix-in of every class that draws on the GPU: reaches the device service through `Direct3D`.
namespace Media {

class Direct3DService;

class Direct3DInstance {
public:
  Direct3DInstance();
  Direct3DService& Direct3D;
};

} // namespace Media
