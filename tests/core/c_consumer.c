/* A C89 program on the C interface alone: translates each argument and prints the postfix text
 * in brackets, or the status and place where it was refused. */
#include <vantrel/vantrel.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    int i;
    for (i = 1; i < argc; ++i) {
        vantrel_translation result;
        if (vantrel_translate(argv[i], strlen(argv[i]), &result) == VANTREL_OK)
            printf("[%s]\n", result.postfix);
        else
            printf("status %d at %lu:%lu\n", (int)result.status, (unsigned long)result.line,
                   (unsigned long)result.column);
        vantrel_translation_free(&result);
    }
    return 0;
}
