#pragma once

class TForm;

// Reads the description stored for the form's class (FormClass().class_name):
// an entry of that name in ResourceList, else the executable's RCDATA resource
// of that name, a binary form stream, built into the form by read_form. With
// no description the form stays as it is, unless RequireDerivedFormResource
// asks for one for a class derived from TForm: then EResNotFound.
void read_form_description(TForm& form);
