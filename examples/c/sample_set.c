/* Opens a table set and draws scattered directions from it through the
 * scattering library, as the host would: the korvalin C API from C.
 *
 *   sample_set SET_FOLDER LIBRARY [THETA_IN PHI_IN [N]]
 *
 * Build it against include/ and the korvalin_api library, e.g.
 *   cc -std=c99 sample_set.c -Iinclude -Lbuild/api -lkorvalin_api -o sample_set */
#include <stdio.h>
#include <stdlib.h>

#include "korvalin/korvalin.h"

int main(int argc, char** argv) {
  korvalin_set* set = NULL;
  double theta_in = argc > 4 ? atof(argv[3]) : 10.0;
  double phi_in = argc > 4 ? atof(argv[4]) : 30.0;
  uint64_t n = argc > 5 ? strtoull(argv[5], NULL, 10) : 5;
  uint64_t scattered = 0, i;
  double* directions;
  if (argc < 3) {
    fprintf(stderr, "usage: sample_set SET_FOLDER LIBRARY [THETA_IN PHI_IN [N]]\n");
    return 2;
  }
  if (korvalin_set_open(argv[1], &set) != KORVALIN_OK) {
    fprintf(stderr, "sample_set: %s\n", korvalin_last_error());
    return 1;
  }
  directions = malloc(3 * n * sizeof(double));
  if (directions == NULL ||
      korvalin_set_sample(set, argv[2], theta_in, phi_in, n, 1, 0, directions, &scattered) !=
          KORVALIN_OK) {
    fprintf(stderr, "sample_set: %s\n", directions ? korvalin_last_error() : "out of memory");
    free(directions);
    korvalin_set_close(set);
    return 1;
  }
  printf("%llu of %llu calls scattered at incidence %g, %g:\n", (unsigned long long)scattered,
         (unsigned long long)n, theta_in, phi_in);
  for (i = 0; i < scattered; ++i)
    printf("%.6f %.6f %.6f\n", directions[3 * i], directions[3 * i + 1], directions[3 * i + 2]);
  free(directions);
  korvalin_set_close(set);
  return 0;
}
