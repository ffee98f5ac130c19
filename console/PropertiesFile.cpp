// The console launcher has no signed loader, so its dispatch ignores the loader keys.
#include "PropertiesFile.h"

void PropertiesFile::processProperty(PropertyFileEntry* entry)
{
    dispatchProperty(entry, false);
}
