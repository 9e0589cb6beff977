#pragma once

#include <cstddef>
#include <span>

#include "jpeg_scan_work.h"

// The scans of a JPEG file in memory, found from its markers before anything
// is decoded: the frame header's size, components and sampling, then each
// scan's header, the entropy-coded bytes between them skipped as libjpeg skips
// them. Each scan counted is one libjpeg reaches as well, unless it fails
// first. Where libjpeg's path cannot be told from the markers alone (a marker
// it refuses between segments but may skip inside a scan with restarts) the
// walk stops, and the count holds the scans before it.
JpegScanWork walk_jpeg_markers(std::span<const std::byte> file) noexcept;
