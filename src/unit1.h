#pragma once

#include "platform/button.h"
#include "platform/form.h"
#include "platform/image.h"

class TForm1 : public TForm {
public:
    using TForm::TForm;

    // Published: stored into by the form's description.
    TButton* Button1 = nullptr;
    TImage* Image1 = nullptr;
    void Button1Click(TObject& Sender);

    const TFormClass& FormClass() const override;
};

extern TForm1* Form1;
