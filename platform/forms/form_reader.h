#pragma once

struct TFormNode;
class TForm;

// Builds the form from its description: sets the form's properties, creates each
// child by class name, sets its properties, stores it in the published field of
// its name and binds its events to the published methods they name. Anything the
// description names that does not exist raises EReadError naming it.
void read_form(TForm& form, const TFormNode& description);
