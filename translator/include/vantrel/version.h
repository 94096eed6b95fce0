#ifndef VANTREL_VERSION_H
#define VANTREL_VERSION_H

/* The version of this library; the filter and the dialog report the same one. Usable from C. */
#define VANTREL_VERSION_MAJOR 2
#define VANTREL_VERSION_MINOR 1
#define VANTREL_VERSION_PATCH 0
#define VANTREL_VERSION_STRING "2.1.0"

#endif
