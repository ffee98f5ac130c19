/*
 * Each entry read from the properties file goes to dispatchProperty with its flag set.
 */
#include "PropertiesFile.h"

void PropertiesFile::processProperty(PropertyFileEntry* entry)
{
    dispatchProperty(entry, true);
}
