/*
 * Turns a parsed description tree into a live form. read_form checks that the root names the
 * form's own class, then names the form and sets its properties. Each child becomes a control made
 * from a fixed table of classes, handed to the form, stored in the published field of its name and
 * given its properties; event properties are bound to the form's published methods. A last pass
 * refuses a description that leaves a published field without a control.
 */
#include "form_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "form_node.h"
#include "platform/ascii.h"
#include "platform/button.h"
#include "platform/form.h"
#include "platform/image.h"
#include "published.h"

namespace {

using TControlFactory = std::unique_ptr<TControl> (*)();

template<typename T>
std::unique_ptr<TControl> make_control()
{
    return std::make_unique<T>();
}

// The control classes a description may name.
constexpr struct {
    std::string_view class_name;
    TControlFactory create;
} k_control_classes[] = {
    { "TButton", &make_control<TButton> },
    { "TImage", &make_control<TImage> },
};

std::unique_ptr<TControl> create_control(std::string_view class_name)
{
    for (const auto& control_class : k_control_classes)
        if (ascii_iequals(control_class.class_name, class_name))
            return control_class.create();
    throw EReadError("Class " + std::string(class_name) + " not found");
}

// A method name that the form class does not publish raises EReadError naming both the method and
// the class.
TNotifyEvent bind_method(TForm& form, const std::string& method)
{
    const TFormClass& form_class = form.FormClass();
    const TPublishedMethod* published = find_published(form_class.methods, method);
    if (!published)
        throw EReadError("Method " + method + " not found in " + std::string(form_class.class_name));
    return published->bind(form);
}

// Properties are applied one at a time, in stored order. A name the component reports as an event
// takes a method name and gets a bound handler; any other name goes to SetPublishedProperty, which
// returns false for a name it does not know.
void set_properties(TForm& form, TComponent& component, const TFormNode& node)
{
    for (const TFormProperty& property : node.properties) {
        const std::string where = "Error reading " + node.name + "." + property.name + ": ";
        try {
            if (TNotifyEvent* event = component.PublishedEvent(property.name))
                *event = bind_method(form, identifier_value(property.value, property.name));
            else if (!component.SetPublishedProperty(property.name, property.value))
                throw EReadError("Property " + property.name + " does not exist");
        } catch (const EReadError& error) {
            // Each EReadError gets the node and property as a prefix, e.g. "Error reading
            // Button1.Foo: Property Foo does not exist"; exceptions of other types pass through
            // without it.
            throw EReadError(where + error.Message());
        }
    }
}

bool has_control_named(const TForm& form, std::string_view name)
{
    return std::ranges::any_of(form.Controls(), [name](const TControl* control) { return ascii_iequals(control->Name(), name); });
}

void store_in_field(TForm& form, TControl& control, const TFormNode& node)
{
    const TFormClass& form_class = form.FormClass();
    const TPublishedField* field = find_published(form_class.fields, node.name);
    if (!field)
        throw EReadError("Field " + node.name + " not found in " + std::string(form_class.class_name));
    // The store function casts the control to the field's pointer type; false means the types
    // differ, e.g. a TImage node named after a TButton* field.
    if (!field->store(form, control))
        throw EReadError("Field " + node.name + " of " + std::string(form_class.class_name)
            + " cannot hold a " + node.class_name);
}

}

void read_form(TForm& form, const TFormNode& description)
{
    const std::string_view class_name = form.FormClass().class_name;
    if (!ascii_iequals(description.class_name, class_name))
        throw EReadError("The description is of " + description.class_name + ", not of " + std::string(class_name));
    form.SetName(description.name);
    set_properties(form, form, description);
    for (const TFormNode& child : description.children) {
        if (!child.children.empty())
            throw EReadError(child.name + " (" + child.class_name + ") cannot hold other controls");
        // A second component of a name would take the first one's field from it.
        if (has_control_named(form, child.name))
            throw EReadError("A component named " + child.name + " already exists");
        // Each control is named and handed to the form before its field is stored and its
        // properties are set, so it already belongs to the form if either step throws. placed
        // keeps a reference because the move empties the pointer.
        std::unique_ptr<TControl> control = create_control(child.class_name);
        control->SetName(child.name);
        TControl& placed = *control;
        form.InsertControl(std::move(control));
        store_in_field(form, placed, child);
        set_properties(form, placed, child);
    }
    // The form's code uses its published fields without asking: a description
    // that leaves one empty is refused here rather than failing at first use.
    for (const TPublishedField& field : form.FormClass().fields)
        if (!has_control_named(form, field.name))
            throw EReadError("Component " + std::string(field.name) + " not found in the description of "
                + std::string(class_name));
}
