/** The id of the sign-in form's heading, which names the overlay that holds the form. */
export const signInHeadingId = 'sign-in-heading';
