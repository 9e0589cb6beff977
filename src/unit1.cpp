#include "src/unit1.h"

#include "embedded/leopard_jpg.h"
#include "platform/graphics/load_picture_resource.h"
#include "platform/resources/resource_list.h"

TForm1* Form1 = nullptr;

namespace {

// The unit's initialisation: it runs before main, and ResourceList is made on
// first use, so the order in which units are linked does not matter. Should it
// throw (out of memory), the program could not run anyway, and it ends there.
const struct PictureRegistration {
    PictureRegistration() { ResourceList->Add("Leopard", "JPG", embedded::leopard_jpg); }
} picture_registration; // NOLINT(cert-err58-cpp): registering before main is the point

}

void TForm1::Button1Click(TObject&)
{
    LoadPictureResource(Image1->Picture(), "Leopard");
}
