#pragma once

#include <string_view>

class TPicture;

// Loads the resource registered under name into the picture, choosing the graphic
// class from the resource's type as a file extension. Raises EResNotFound,
// EInvalidGraphic or the graphic's own error; the picture then keeps its graphic.
void LoadPictureResource(TPicture& picture, std::string_view name);
