import { drawRoot } from './screens/drawRoot';

drawRoot(document.getElementById('root'));
