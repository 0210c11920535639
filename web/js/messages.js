// Sentences for the codes the appliance answers with.

const SENTENCES = {
  4631: 'The appliance refused the input as invalid. Check the fields and try again.',
  4632: 'The operation failed on the appliance.',
  4633: 'There is no such gateway. It may have just been deleted.',
  4634: 'That gateway name is already taken. Choose another name.',
  4635: 'The settings are busy right now. Try again in a moment.',
  4660: 'The appliance could not complete the request for an unknown reason.',
  [-1]: 'The appliance could not be reached. Check the connection and try again.',
  400: 'The appliance could not read the request.',
  401: 'The access token was not accepted. Enter the token again.',
  403: 'The appliance refused a request sent to this address.',
  404: 'The appliance does not offer this function. Is the SMS module loaded?',
  413: 'The request is too large for the appliance.',
  500: 'The appliance hit an internal error.',
};

export function errorSentence(code) {
  return SENTENCES[code] || `The appliance answered with error ${code}.`;
}
