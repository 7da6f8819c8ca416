#pragma once
// The maker of the built-in item controls, installed as the effect items' control factory: the
// row of each item kind of the object setting window (none for items not shown there); with it
// the hook by which effects give a row the popup callback.
namespace Component {

void installItemControlFactory();

} // namespace Component
