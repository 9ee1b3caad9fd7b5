import { drawRoot } from './screens/drawRoot';
import { boot } from './services/application';

void boot(drawRoot);
