#pragma once

#include <functional>

// The base of the layer's objects, so that events can name their sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject& sender)>;

enum class TProgressStage {
    psStarting,
    psEnding
};

// percent is 0 at psStarting and 100 at psEnding.
using TProgressEvent = std::function<void(TObject& sender, TProgressStage stage, int percent)>;
