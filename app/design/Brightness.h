#pragma once

namespace hezhang {

// Light or dark: what the platform reports and what a palette is made for.
enum class Brightness { light, dark };

} // namespace hezhang
