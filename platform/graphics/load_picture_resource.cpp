/*
 * Loads a named resource into a picture, choosing the graphic format by the resource's value type
 * and handing the picture the loaded graphic.
 */
#include "load_picture_resource.h"

#include "picture.h"
#include "picture_format_list.h"
#include "platform/exception.h"
#include "platform/resources/resource_stream.h"

void LoadPictureResource(TPicture& picture, std::string_view name)
{
    TLResourceStream stream = TLResourceStream::Open(name);
    const TPictureFormat* format = PictureFormatList->FindExt(stream.Resource().ValueType());
    if (!format)
        throw EInvalidGraphic("Unknown picture extension");
    std::unique_ptr<TGraphic> graphic = format->create();
    graphic->OnProgress = [&picture](TObject& sender, TProgressStage stage, int percent) {
        picture.Progress(sender, stage, percent);
    };
    graphic->LoadFromStream(stream);
    // Handed over only after LoadFromStream returns; a throwing load never reaches SetGraphic.
    picture.SetGraphic(std::move(graphic));
}
