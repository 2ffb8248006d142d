#include "driver/driver.h"

void create_list(char* filePath, int amount) {
  (void)filePath;
  (void)amount;
}
