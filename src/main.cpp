/*
 * Creates the program's one form after initialising the application, then runs its event loop
 * until it returns.
 */
#include "platform/application.h"
#include "src/unit1.h"

int main()
{
    RequireDerivedFormResource = true;
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
