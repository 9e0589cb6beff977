/*
 * Finds the stored bytes for a form's class and builds the form from them. find_description looks
 * in ResourceList first and in the executable second; read_form_stream parses the whole byte
 * string into a node tree, and only after that does read_form change the form.
 */
#include "form_description.h"

#include <optional>
#include <string>
#include <string_view>

#include "form_reader.h"
#include "form_stream.h"
#include "platform/ascii.h"
#include "platform/exception.h"
#include "platform/form.h"
#include "platform/resources/executable_resources.h"
#include "platform/resources/resource_list.h"

namespace {

// The description's bytes: an entry in ResourceList first, then the executable's own.
std::optional<std::string> find_description(std::string_view class_name)
{
    // An entry in the list wins over an executable resource of the same name.
    if (const TLResource* entry = ResourceList->Find(class_name))
        return entry->Value();
    if (const TExecutableResource* resource = find_executable_resource("RCDATA", class_name))
        return std::string(resource->Bytes());
    return std::nullopt;
}

}

void read_form_description(TForm& form)
{
    const std::string_view class_name = form.FormClass().class_name;
    const std::optional<std::string> description = find_description(class_name);
    // form.TForm::FormClass() is a qualified call, so it skips any override and gives TForm's own
    // class name; the two names are compared without regard to ASCII case.
    if (!description) {
        // The base class itself never needs one.
        if (RequireDerivedFormResource && !ascii_iequals(class_name, form.TForm::FormClass().class_name))
            throw EResNotFound("Form resource " + std::string(class_name)
                + " not found. For resourceless forms CreateNew constructor must be used."
                  " See the global variable RequireDerivedFormResource.");
        return;
    }
    read_form(form, read_form_stream(*description));
}
