#pragma once

#include "platform/button.h"
#include "platform/form.h"
#include "platform/image.h"

class TForm1 : public TForm {
public:
    using TForm::TForm;

    // Published, through FormClass: the stored description fills the fields and
    // binds the button's click to the method.
    TButton* Button1 = nullptr;
    TImage* Image1 = nullptr;
    void Button1Click(TObject& Sender);

    const TFormClass& FormClass() const override
    {
        // Beside the members it names: one list for every program built on this class.
        static constexpr TPublishedField fields[] = {
            published_field<&TForm1::Button1>("Button1"),
            published_field<&TForm1::Image1>("Image1"),
        };
        static constexpr TPublishedMethod methods[] = {
            published_method<&TForm1::Button1Click>("Button1Click"),
        };
        static constexpr TFormClass form_class { "TForm1", fields, methods };
        return form_class;
    }
};

extern TForm1* Form1;
