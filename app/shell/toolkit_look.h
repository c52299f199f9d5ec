#pragma once

// How every control looks: the Basic style, which draws its controls the same with every
// scene graph backend, and a font with colour emoji behind the text. Applied before the
// first QML engine is made (the application's and the UI benchmark's).
namespace ToolkitLook {

void apply();

} // namespace ToolkitLook
